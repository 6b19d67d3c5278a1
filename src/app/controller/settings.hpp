#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "model/config.hpp"

namespace vostrel {

class DockPolicy;
class FileDialogs;
class LoginItem;
class Preferences;
class WindowState;

// The configuration and the login item: every change, its save, import and export, new
// application profiles. Main thread only.
class Settings : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool launch READ launch NOTIFY launchChanged)

public:
    // What the settings reach outside themselves; all must outlive them.
    struct Ports {
        Preferences& preferences;
        LoginItem& loginItem;
        DockPolicy& dock;
        FileDialogs& dialogs;
    };

    // `config` is the stored configuration to start with.
    Settings(Ports ports, WindowState& window, Config config, QObject* parent = nullptr);

    [[nodiscard]] const Config& config() const { return config_; }
    // Every change of the configuration, from any view, is one call of this. Runs the change
    // action every time, also for an equal value.
    void setConfig(Config value);
    [[nodiscard]] bool launch() const { return launch_; }

public Q_SLOTS:
    // At the program's start: the first side button selected, the dock as configured.
    void launched();
    void setDock();
    void reset();
    // The button's rules of the profile being edited back to what the button does untouched.
    void restore(int button);
    void login(bool enable);
    // Reads the login item's state again.
    void readLaunch();
    // Export (false) or import (true) of the whole configuration through the file dialogs.
    void transfer(bool importing);
    // A new application profile, empty or a copy of the profile being edited.
    void profile(bool copy);
    // An application seen in front this run, offered for a new profile.
    void remember(const std::string& application);
    // The engine's emergency pause fired.
    void pause();

Q_SIGNALS:
    void configChanged();
    void launchChanged();
    // A configuration with remapping off or before the walkthrough was assigned.
    void remappingOff();
    // A configuration was assigned and saved, or failed to save.
    void stored();
    // Reset Settings: what the window and detection hold goes back too.
    void resetting();
    // The engine's emergency pause fired (after `config` became paused).
    void emergencyPaused();

private:
    // Stores the configuration; false when it did not reach the disk (the message says why).
    bool save();
    // The body of setConfig; false when the save did not reach the disk.
    bool commit(Config value);

    Ports ports_;
    WindowState& window_;
    Config config_;
    bool launch_ = false;
    // The application ids seen in front this run, in the order first seen.
    static constexpr std::size_t maxSeenInFront = 64;
    std::vector<std::string> seenInFront_;
};

}  // namespace vostrel
