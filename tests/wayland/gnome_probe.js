// A GNOME Shell extension for the tests only: tells what the top bar and the windows are, and
// clicks with a virtual pointer where the test says, through the shell's own input path. The
// test puts the imports of the shell's extension form before it.

const PROBE_XML = `<node>
  <interface name="local.vostrel.Probe">
    <method name="Indicator">
      <arg type="b" direction="out"/><arg type="s" direction="out"/>
      <arg type="i" direction="out"/><arg type="i" direction="out"/>
    </method>
    <method name="Windows"><arg type="as" direction="out"/></method>
    <method name="Click"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Shot">
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="s" direction="in"/>
    </method>
  </interface>
</node>`;

class VostrelProbe {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(PROBE_XML, this);
        this._object.export(Gio.DBus.session, '/local/vostrel/Probe');
    }

    disable() {
        this._object.unexport();
        this._object = null;
    }

    // Whether Vostrel's button is in the top bar's status area and on screen, the icon it
    // shows, and its centre.
    Indicator() {
        const button = Main.panel.statusArea['vostrel'];
        if (!button || !button.get_stage()) return [false, '', 0, 0];
        const icon = button.get_first_child();
        const gicon = icon && icon.gicon ? icon.gicon.to_string() : '';
        const [x, y] = button.get_transformed_position();
        const [width, height] = button.get_transformed_size();
        return [button.is_mapped(), gicon, Math.round(x + width / 2), Math.round(y + height / 2)];
    }

    // Every window on screen: "app id|title|x|y|width|height".
    Windows() {
        return global.get_window_actors().map(actor => actor.meta_window).filter(w => !w.minimized)
            .map(w => {
                const r = w.get_frame_rect();
                const id = w.get_gtk_application_id() || w.get_wm_class() || '';
                return `${id}|${w.get_title()}|${r.x}|${r.y}|${r.width}|${r.height}`;
            });
    }

    // A PNG of that part of the screen, written to `path` once it is whole.
    Shot(x, y, width, height, path) {
        const partial = Gio.File.new_for_path(`${path}.part`);
        const stream = partial.replace(null, false, Gio.FileCreateFlags.NONE, null);
        new Shell.Screenshot().screenshot_area(x, y, width, height, stream).then(() => {
            stream.close(null);
            partial.move(Gio.File.new_for_path(path), Gio.FileCopyFlags.OVERWRITE, null, null);
        }).catch(logError);
    }

    Click(x, y) {
        if (!this._pointer) {
            const seat = Clutter.get_default_backend().get_default_seat();
            this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        }
        const time = GLib.get_monotonic_time();
        this._pointer.notify_absolute_motion(time, x, y);
        this._pointer.notify_button(time + 1000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
        this._pointer.notify_button(time + 2000, Clutter.BUTTON_PRIMARY,
            Clutter.ButtonState.RELEASED);
    }
}
