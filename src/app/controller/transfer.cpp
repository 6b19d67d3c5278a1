// Export and import of the whole configuration, and new application profiles.
#include "app/controller/controller.hpp"

#include <QCoreApplication>
#include "app/controller/desktop_entry.hpp"
#include "app/controller/files.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "platform/file_dialogs.hpp"

namespace vostrel {

namespace {
constexpr const char* applicationsFolder = "/usr/share/applications";

// A refused import says first that nothing changed, then why, and where in the file when known.
QString importFailed(const Error& error) {
    QString text = QCoreApplication::translate("Controller", "Import failed; nothing changed.") +
                   QLatin1Char(' ') + QString::fromStdString(error.description);
    if (!error.location.empty())
        text += QLatin1Char(' ') + QCoreApplication::translate("Controller", "Member: %1")
                                       .arg(QString::fromStdString(error.location));
    return text;
}
}  // namespace

void Controller::transfer(bool importing) {
    if (!importing) {
        const auto path = ports_.dialogs.saveJson("Vostrel.json");
        if (!path) return;
        const auto bytes = encode(config_, JsonLayout::indented);
        if (!bytes) {
            setMessage(QString::fromStdString(bytes.error().description));
            return;
        }
        if (auto written = writeFileAtomically(*path, bytes.value()); !written)
            setMessage(QString::fromStdString(written.error().description));
        return;
    }

    const auto path = ports_.dialogs.openJson();
    if (!path) return;
    // One byte past the limit is enough for the store to refuse a file that is too large.
    const auto bytes = readFile(*path, Store::maxBytes + 1);
    if (!bytes) {
        setMessage(QString::fromStdString(bytes.error().description));
        return;
    }
    auto imported = Store::read(bytes.value());
    if (!imported) {
        setMessage(importFailed(imported.error()));
        return;
    }
    Config next = std::move(imported).value();
    next.enabled = false;
    next.setup = config_.setup;
    next.dock = config_.dock;
    setEditing(QStringLiteral("*"));
    if (!next.sides.empty()) setSelected(static_cast<int>(next.sides.front()));
    // An import that did not reach the disk keeps the save's failure in view.
    if (!commit(std::move(next))) return;
    setMessage(QCoreApplication::translate(
        "Controller", "Imported with remapping paused. Review all actions before enabling."));
}

void Controller::profile(bool copy) {
    const auto chosen = ports_.dialogs.openApplication(applicationsFolder, seenInFront_);
    if (!chosen || chosen->empty()) return;
    // A desktop entry names its application; an application without one (a program started
    // from a terminal, wev) is chosen by its id, which then also names its profile.
    std::optional<DesktopApplication> application;
    if (chosen->front() == '/') {
        application = desktopApplication(*chosen);
        if (!application) return;
    } else {
        application = DesktopApplication{};
        application->identifier = *chosen;
        application->name = *chosen;
    }
    const QString identifier = QString::fromStdString(application->identifier);
    if (config_.profiles.contains(application->identifier)) {
        setEditing(identifier);
        setMessage(
            QCoreApplication::translate("Controller", "This application already has a profile."));
        return;
    }
    if (config_.profiles.size() >= Config::maxProfiles) {
        setMessage(QCoreApplication::translate("Controller", "Profile limit reached."));
        return;
    }
    Config next = config_;
    Profile created{application->shownName(), {}};
    if (copy) {
        if (auto source = config_.profiles.find(editing_.toStdString());
            source != config_.profiles.end())
            created.rules = source->second.rules;
    }
    next.profiles[application->identifier] = std::move(created);
    setConfig(std::move(next));
    setEditing(identifier);
}

}  // namespace vostrel
