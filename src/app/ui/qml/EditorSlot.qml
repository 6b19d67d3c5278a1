import QtQuick
import Vostrel.App

// The place of a view from the Vostrel.Editors module (mouse diagram, mapping row, walkthrough,
// access view). It loads the named component when the module is built in and stays empty
// otherwise. The item gets App.controller as `controller` when it has such a property, and
// `properties` are passed on to it whenever they change.
Loader {
    id: slot
    property string editor: ""
    property var properties: ({})

    sourceComponent: App.editor(editor)
    onLoaded: apply()
    onPropertiesChanged: apply()

    function apply() {
        if (!item)
            return;
        if ("controller" in item)
            item.controller = App.controller;
        for (const name in properties)
            item[name] = properties[name];
    }
}
