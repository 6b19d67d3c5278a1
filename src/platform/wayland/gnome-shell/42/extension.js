// Vostrel's focus reporter for GNOME Shell 42 to 44 (the format before modules): tells the
// session bus the desktop-entry id of the focused window's application on every focus change.
const { Gio, GLib, Meta, Shell } = imports.gi;
const Main = imports.ui.main;

const FOCUS_XML = `<node>
  <interface name="local.vostrel.Focus">
    <method name="Current"><arg type="s" direction="out"/></method>
    <method name="Perform"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <signal name="Changed"><arg type="s"/></signal>
    <signal name="DesktopChanged"/>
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
        this._desktop = global.workspace_manager.connect('active-workspace-changed',
            () => this._object.emit_signal('DesktopChanged', null));
    }

    disable() {
        global.display.disconnect(this._focus);
        global.workspace_manager.disconnect(this._desktop);
        this._object.unexport();
        this._object = null;
    }

    Current() {
        return this._current;
    }

    // Vostrel's window and desktop commands; false when there was nothing to act on.
    Perform(action) {
        const time = global.get_current_time();
        const window = global.display.focus_window;
        const active = global.workspace_manager.get_active_workspace();
        switch (action) {
        case 'previous-desktop':
        case 'next-desktop': {
            const neighbor = active.get_neighbor(action === 'next-desktop'
                ? Meta.MotionDirection.RIGHT : Meta.MotionDirection.LEFT);
            if (!neighbor || neighbor === active) return false;
            neighbor.activate(time);
            return true;
        }
        case 'show-desktop': {
            // GNOME has no desktop to show: the desktop's windows are minimised, or brought
            // back when all of them are.
            const windows = active.list_windows().filter(w =>
                w.get_window_type() === Meta.WindowType.NORMAL && !w.skip_taskbar);
            const shown = windows.filter(w => !w.minimized);
            if (shown.length > 0) shown.forEach(w => w.minimize());
            else windows.forEach(w => w.unminimize());
            return windows.length > 0;
        }
        case 'close-window':
            if (!window) return false;
            window.delete(time);
            return true;
        case 'minimize':
            if (!window || !window.can_minimize()) return false;
            window.minimize();
            return true;
        case 'full-screen':
            if (!window) return false;
            if (window.is_fullscreen()) window.unmake_fullscreen();
            else window.make_fullscreen();
            return true;
        case 'mission-control':
        case 'application-windows':
            // One overview for both.
            Main.overview.toggle();
            return true;
        }
        return false;
    }
}

function init() {
    return new VostrelFocus();
}
