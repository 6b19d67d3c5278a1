// Vostrel's focus reporter for GNOME Shell 42 to 44 (the format before modules): tells the
// session bus the desktop-entry id of the focused window's application on every focus change.
const { Gio, GLib, Shell } = imports.gi;

const FOCUS_XML = `<node>
  <interface name="local.vostrel.Focus">
    <method name="Current"><arg type="s" direction="out"/></method>
    <signal name="Changed"><arg type="s"/></signal>
  </interface>
</node>`;

function applicationOf(window) {
    if (!window) return '';
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    const id = app ? app.get_id() : null;
    if (id && !id.startsWith('window:')) return id.replace(/\.desktop$/, '');
    return window.get_gtk_application_id() || window.get_sandboxed_app_id() ||
        window.get_wm_class() || '';
}

class VostrelFocus {
    enable() {
        this._current = applicationOf(global.display.focus_window);
        this._object = Gio.DBusExportedObject.wrapJSObject(FOCUS_XML, this);
        this._object.export(Gio.DBus.session, '/local/vostrel/Focus');
        this._focus = global.display.connect('notify::focus-window', () => {
            const id = applicationOf(global.display.focus_window);
            // A moment with no focused window between two windows is not told.
            if (!id || id === this._current) return;
            this._current = id;
            this._object.emit_signal('Changed', new GLib.Variant('(s)', [id]));
        });
    }

    disable() {
        global.display.disconnect(this._focus);
        this._object.unexport();
        this._object = null;
    }

    Current() {
        return this._current;
    }
}

function init() {
    return new VostrelFocus();
}
