// Export and import of the whole configuration, and new application profiles.
#include <QCoreApplication>

#include "app/controller/desktop_entry.hpp"
#include "app/controller/files.hpp"
#include "app/controller/settings.hpp"
#include "app/controller/window_state.hpp"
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

void Settings::transfer(bool importing) {
    if (!importing) {
        const auto path = ports_.dialogs.saveJson("Vostrel.json");
        if (!path) return;
        const auto bytes = encode(config_, JsonLayout::indented);
        if (!bytes) {
            window_.setMessage(QString::fromStdString(bytes.error().description));
            return;
        }
        if (auto written = writeFileAtomically(*path, bytes.value()); !written)
            window_.setMessage(QString::fromStdString(written.error().description));
        return;
    }

    const auto path = ports_.dialogs.openJson();
    if (!path) return;
    // One byte past the limit is enough for the store to refuse a file that is too large.
    const auto bytes = readFile(*path, Store::maxBytes + 1);
    if (!bytes) {
        window_.setMessage(QString::fromStdString(bytes.error().description));
        return;
    }
    auto imported = Store::read(bytes.value());
    if (!imported) {
        window_.setMessage(importFailed(imported.error()));
        return;
    }
    Config next = std::move(imported).value();
    next.enabled = false;
    next.setup = config_.setup;
    next.dock = config_.dock;
    window_.setEditing(QStringLiteral("*"));
    if (!next.sides.empty()) window_.setSelected(static_cast<int>(next.sides.front()));
    // An import that did not reach the disk keeps the save's failure in view.
    if (!commit(std::move(next))) return;
    window_.setMessage(QCoreApplication::translate(
        "Controller", "Imported with remapping paused. Review all actions before enabling."));
}

void Settings::profile(bool copy) {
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
        window_.setEditing(identifier);
        window_.setMessage(
            QCoreApplication::translate("Controller", "This application already has a profile."));
        return;
    }
    if (config_.profiles.size() >= Config::maxProfiles) {
        window_.setMessage(QCoreApplication::translate("Controller", "Profile limit reached."));
        return;
    }
    Config next = config_;
    Profile created{application->shownName(), {}};
    if (copy) {
        if (auto source = config_.profiles.find(window_.editing().toStdString());
            source != config_.profiles.end())
            created.rules = source->second.rules;
    }
    next.profiles[application->identifier] = std::move(created);
    setConfig(std::move(next));
    window_.setEditing(identifier);
}

}  // namespace vostrel
