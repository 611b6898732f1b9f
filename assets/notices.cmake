# Writes the pack's third-party notices: the licence texts of everything in the pack that we
# did not write ourselves (the emoji art, the fonts), taken from the packages that bring them.
# Usage: cmake -DOUT=<file> -DEMOJI=<unpacked emoji package> -P notices.cmake
set(parts
    "Emoji art: Fluent Emoji by Microsoft, from the npm package fluentui-emoji 1.3.0 (MIT)"
    "${EMOJI}/LICENSE"
    "Font: Comfortaa (the game's label font and the Latin and Cyrillic titles), Debian package fonts-comfortaa"
    "/usr/share/doc/fonts-comfortaa/copyright"
    "Font: Noto Sans CJK (the Chinese and Japanese titles), Debian package fonts-noto-cjk"
    "/usr/share/doc/fonts-noto-cjk/copyright")
set(text "Third-party notices of the Duskfell Makeover asset pack\n\nEverything else in the pack (our SVG templates and what is drawn from them, the particle\ndefinitions, the synthesized sounds and music) is the project's own work under its LICENSE.\n")
list(LENGTH parts n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET parts ${i} title)
  list(GET parts ${j} file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The licence text ${file} is missing: run scripts/setup.sh")
  endif()
  file(READ "${file}" body)
  string(APPEND text "\n==============================================================================\n${title}\n==============================================================================\n\n${body}")
endforeach()
file(WRITE "${OUT}" "${text}")
