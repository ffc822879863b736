# Generates a C++ source that carries every file of the built front end (DIST) into the
# executable through the assembler's .incbin, which is fast even for megabytes of data.
# Usage: cmake -DDIST=<folder> -DOUT=<file.cpp> -P generer_assets.cmake
set(entrees "")
set(declarations "")
set(assembleur "")
set(index 0)
if(EXISTS "${DIST}")
  file(GLOB_RECURSE fichiers LIST_DIRECTORIES false RELATIVE "${DIST}" "${DIST}/*")
  list(SORT fichiers)
  foreach(relatif ${fichiers})
    set(absolu "${DIST}/${relatif}")
    string(REPLACE "\\" "\\\\" absolu_echappe "${absolu}")
    string(REPLACE "\"" "\\\"" absolu_echappe "${absolu_echappe}")
    set(sym "talmeo_asset_${index}")
    string(APPEND assembleur
      "  \".globl ${sym}\\n.hidden ${sym}\\n.balign 16\\n${sym}:\\n.incbin \\\"${absolu_echappe}\\\"\\n${sym}_fin:\\n.byte 0\\n\"\n"
      "  \".balign 8\\n.globl ${sym}_taille\\n.hidden ${sym}_taille\\n${sym}_taille:\\n.quad ${sym}_fin - ${sym}\\n\"\n")
    string(APPEND declarations
      "extern \"C\" const unsigned char ${sym}[];\nextern \"C\" const unsigned long long ${sym}_taille;\n")
    string(APPEND entrees "    {\"${relatif}\", ${sym}, &${sym}_taille},\n")
    math(EXPR index "${index} + 1")
  endforeach()
endif()

set(contenu "// Generated at build time from the built front end. Do not edit.\n")
string(APPEND contenu "#include <cstddef>\n#include \"assets/asset_store.h\"\n\n")
if(index GREATER 0)
  string(APPEND contenu "__asm__(\n  \".section .rodata\\n\"\n${assembleur}  \".text\\n\");\n\n")
  string(APPEND contenu "${declarations}\n")
  string(APPEND contenu "namespace talmeo::assets::genere {\nstruct Brut { const char* chemin; const unsigned char* debut; const unsigned long long* taille; };\n")
  string(APPEND contenu "static const Brut bruts[] = {\n${entrees}};\n")
  string(APPEND contenu "std::size_t nombre() { return sizeof(bruts) / sizeof(bruts[0]); }\n")
  string(APPEND contenu "Fichier fichier(std::size_t i) { return Fichier{bruts[i].chemin, bruts[i].debut, static_cast<std::size_t>(*bruts[i].taille)}; }\n}\n")
else()
  string(APPEND contenu "namespace talmeo::assets::genere {\nstd::size_t nombre() { return 0; }\nFichier fichier(std::size_t) { return Fichier{}; }\n}\n")
endif()

# Only touch the output when it changes, so an unchanged front end does not relink.
if(EXISTS "${OUT}")
  file(READ "${OUT}" ancien)
  if(ancien STREQUAL contenu)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${contenu}")
