# Run by `cmake --install`: the `vostrel` command and the desktop entry, both needing the
# prefix as it is at install time. Given VOSTREL_BINDIR, VOSTREL_DATADIR, VOSTREL_LINK_TARGET
# and VOSTREL_DESKTOP_TEMPLATE.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/${VOSTREL_BINDIR}")
file(CREATE_LINK "${VOSTREL_LINK_TARGET}" "${root}/${VOSTREL_BINDIR}/vostrel" SYMBOLIC)
message(STATUS "Installing: ${root}/${VOSTREL_BINDIR}/vostrel -> ${VOSTREL_LINK_TARGET}")

# Exec holds one quoted argument: inside the quotes \ " ` $ take a backslash, and then every
# backslash is doubled by the string escaping of the file.
set(command "${CMAKE_INSTALL_PREFIX}/${VOSTREL_BINDIR}/vostrel")
string(REPLACE "\\" "\\\\" command "${command}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" command "${command}")
endforeach()
string(REPLACE "\\" "\\\\" command "${command}")
set(VOSTREL_DESKTOP_EXEC "\"${command}\"")
set(entry "${root}/${VOSTREL_DATADIR}/applications/local.vostrel.Vostrel.desktop")
configure_file("${VOSTREL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
