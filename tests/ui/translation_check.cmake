# Writes the translation template of SOURCE with LUPDATE to OUT and checks that texts of the
# views (QML), of the editors and of the controller are in it, each under its context.
file(REMOVE "${OUT}")
execute_process(
  COMMAND "${LUPDATE}" -silent -locations none -extensions cpp,hpp,qml "${SOURCE}" -ts "${OUT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUT}")
  message(FATAL_ERROR "lupdate failed: ${result}")
endif()
file(READ "${OUT}" template)
foreach(context_text
    "Preferences|Emergency pause · Hold Ctrl+Alt+Shift+Super and click. Primary click always works."
    "Tray|Quit Vostrel"
    "ActionPicker|Find an action"
    "Welcome|Get Started"
    "Walkthrough|Check Input Access"
    "Controller|Profile limit reached."
    "DesktopNotices|Vostrel keeps running"
    "SettingsWindow|Quit Vostrel")
  string(REPLACE "|" ";" parts "${context_text}")
  list(GET parts 0 context)
  list(GET parts 1 text)
  string(FIND "${template}" "<name>${context}</name>" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "No context ${context} in the template")
  endif()
  string(SUBSTRING "${template}" ${at} -1 rest)
  string(FIND "${rest}" "</context>" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  string(FIND "${block}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The context ${context} lacks \"${text}\"")
  endif()
endforeach()
string(REGEX MATCHALL "<message>" messages "${template}")
list(LENGTH messages count)
if(count LESS 100)
  message(FATAL_ERROR "Only ${count} texts in the template")
endif()
