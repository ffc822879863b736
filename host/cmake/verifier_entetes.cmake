# Fails when a file of the host outside host/platform/ includes a system header that exists
# on only one system: those calls belong to the platform layer, so the rest builds for both
# Linux and Windows unchanged. The Windows window backend (fenetre_webview2*, vue_webview2.cpp,
# webview2_com.h) is the one other part that talks to the system (Win32 and WebView2 cannot be
# hidden behind the platform layer); everything it can share lives in backend-free files beside
# it. The Windows test programs (tests/windows/: the WebView2 test double and the probe of the
# window) are Win32 programs themselves. Used at configure time and as a test
# (cmake -DRACINE=… -P).
function(talmeo_verifier_entetes racine)
  file(GLOB_RECURSE sources "${racine}/*.cpp" "${racine}/*.h" "${racine}/*.hpp" "${racine}/*.cc")
  set(fautes "")
  foreach(source ${sources})
    file(RELATIVE_PATH relatif "${racine}" "${source}")
    if(relatif MATCHES "^platform/|^tests/windows/|^window/(fenetre_webview2|vue_webview2|webview2_com)")
      continue()
    endif()
    file(STRINGS "${source}" lignes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(ligne ${lignes})
      string(TOLOWER "${ligne}" minuscule)
      if(minuscule MATCHES "[<\"](windows\\.h|winsock2\\.h|unistd\\.h|sys/socket\\.h)[>\"]")
        list(APPEND fautes "  ${relatif}: ${ligne}")
      endif()
    endforeach()
  endforeach()
  if(fautes)
    list(JOIN fautes "\n" texte)
    message(FATAL_ERROR "System headers outside host/platform/ (use the platform layer):\n${texte}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED RACINE)
  talmeo_verifier_entetes("${RACINE}")
endif()
