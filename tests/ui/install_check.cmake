# Installs the component "Vostrel" of the build tree BUILD under a fresh prefix in OUT and
# checks what a desktop needs to find and start the program.
file(REMOVE_RECURSE "${OUT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${OUT}" --component Vostrel
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

function(expect_file path)
  if(NOT EXISTS "${OUT}/${path}")
    message(FATAL_ERROR "Not installed: ${path}")
  endif()
endfunction()

set(app "lib/vostrel/Vostrel.app")
expect_file("${app}/Contents/MacOS/Vostrel")
expect_file("${app}/Contents/Helpers/Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse")
expect_file("${app}/Contents/Resources/Vostrel.png")
expect_file("share/icons/hicolor/48x48/apps/local.vostrel.Vostrel.png")
expect_file("share/icons/hicolor/256x256/apps/local.vostrel.Vostrel.png")
expect_file("share/applications/local.vostrel.Vostrel.desktop")
# The evdev back end's access: the input broker beside the engine, the udev rule that gives
# /dev/uinput alone to the group input, and the uinput module at boot.
expect_file("${app}/Contents/Helpers/vostrel-input")
expect_file("lib/udev/rules.d/70-vostrel.rules")
expect_file("lib/modules-load.d/vostrel.conf")
file(STRINGS "${OUT}/lib/udev/rules.d/70-vostrel.rules" rules REGEX "^[^#]")
list(LENGTH rules count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "The udev rule has ${count} rules, not the one for /dev/uinput")
endif()
foreach(needed "KERNEL==\"uinput\"" "static_node=uinput" "GROUP=\"input\"" "MODE=\"0660\"")
  string(FIND "${rules}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The udev rule lacks ${needed}")
  endif()
endforeach()
# Nothing the user runs gains access: no uaccess, no event node.
foreach(refused "uaccess" "ID_INPUT" "event")
  string(FIND "${rules}" "${refused}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The udev rule names ${refused}")
  endif()
endforeach()
expect_file("share/metainfo/local.vostrel.Vostrel.metainfo.xml")
expect_file("share/man/man1/vostrel.1")
expect_file("share/icons/hicolor/symbolic/apps/local.vostrel.Vostrel-symbolic.svg")
expect_file("share/man/man1/vostrel-config.1")

# bin/vostrel leads to the program inside the application folder.
if(NOT IS_SYMLINK "${OUT}/bin/vostrel")
  message(FATAL_ERROR "bin/vostrel is not a link")
endif()
file(REAL_PATH "${OUT}/bin/vostrel" command)
file(REAL_PATH "${OUT}/${app}/Contents/MacOS/Vostrel" program)
if(NOT command STREQUAL program)
  message(FATAL_ERROR "bin/vostrel leads to ${command}, not ${program}")
endif()

# The desktop entry starts that command and names the installed icon.
file(STRINGS "${OUT}/share/applications/local.vostrel.Vostrel.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Vostrel"
             "Exec=\"${OUT}/bin/vostrel\"" "Icon=local.vostrel.Vostrel")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The desktop entry lacks the line ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
