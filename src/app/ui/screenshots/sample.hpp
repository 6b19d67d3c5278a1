#pragma once

#include "model/config.hpp"

namespace vostrel::screenshots {

// A configuration someone has lived with for a while: both thumb buttons mapped, a double
// click, two drags, and one application profile.
inline Config sampleConfig() {
    Config config;
    config.setup = true;
    auto& global = config.profiles.at("*").rules;
    global["3/Single click"] = Action::preset("Back");
    global["4/Single click"] = Action::preset("Forward");
    global["4/Double click"] = Action::preset("Mission Control");
    global["4/Drag left"] = Action::preset("Previous desktop");
    global["4/Drag right"] = Action::preset("Next desktop");
    global["3/Long press"] = Action::keys({Chord{46, Chord::command, "⌘M"}});
    global["2/Single click"] = Action::preset("New tab");
    config.profiles["org.mozilla.firefox"] =
        Profile{"Firefox",
                {{"3/Single click", Action::preset("Previous tab")},
                 {"4/Single click", Action::preset("Next tab")}}};
    config.profiles["org.gnome.Nautilus"] = Profile{"Files", {}};
    return config;
}

}  // namespace vostrel::screenshots
