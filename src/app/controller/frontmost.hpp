#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace vostrel {

class DesktopSession;
class Settings;

// Which profile is in effect: the frontmost application's when it has one, else the global
// one; and why the frontmost application cannot be known. Main thread only.
class Frontmost : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString active READ active NOTIFY activeChanged)
    // Why the frontmost application cannot be known (application profiles do not apply), or
    // empty.
    Q_PROPERTY(QString frontmostProblem READ problem NOTIFY problemChanged)

public:
    // Both must outlive this object.
    Frontmost(DesktopSession& workspace, const Settings& settings, QObject* parent = nullptr);

    [[nodiscard]] QString active() const { return active_; }
    [[nodiscard]] QString problem() const { return problem_; }

public Q_SLOTS:
    // Asks the workspace again.
    void sync();

Q_SIGNALS:
    void activeChanged();
    void problemChanged();
    // An application seen in front, at each look that finds one.
    void seen(const std::string& application);

private:
    DesktopSession& workspace_;
    const Settings& settings_;
    QString active_ = QStringLiteral("*");
    QString problem_;
};

}  // namespace vostrel
