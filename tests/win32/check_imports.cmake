cmake_minimum_required(VERSION 3.25)
# Fails unless PROGRAM (a Windows .exe) imports only DLLs that Windows itself ships and
# always takes from its own folder, and is built to be loaded at a random address with
# its data never executable.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=straight-four.exe -P check_imports.cmake
#
# A user downloads one file and runs it, with no DLL of ours beside it; but the folder
# it is unpacked into may hold other DLLs. Windows resolves a program's imports before
# its first instruction runs, searching the program's own folder first for every DLL
# but the KnownDLLs; so a DLL named like any other import, left in a Downloads folder,
# would run inside the program. Those (dwmapi, winmm, shcore, uxtheme and the rest) are
# loaded at run time from the system folder instead.
# shell32 is a KnownDLL but leans on others that need not be (Wine's forwards
# CommandLineToArgvW to shcore.dll): it is loaded at run time too.
set(known_dlls kernel32 user32 gdi32 ole32 oleaut32 advapi32 msvcrt shlwapi comdlg32 ntdll)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read ${PROGRAM} with ${OBJDUMP}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM}: no import table found")
endif()
set(searched "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: (.+)\\.[dD][lL][lL]" "\\1" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST known_dlls)
    list(APPEND searched "${dll}.dll")
  endif()
endforeach()
if(searched)
  message(FATAL_ERROR "${PROGRAM} imports ${searched}, which Windows would look for in the "
                      "program's folder first: load it at run time from the system folder")
endif()

# DllCharacteristics: 0x40 DYNAMIC_BASE (a random load address), 0x100 NX_COMPAT (data
# never executable), and for 64-bit programs (PE32+) 0x20 HIGH_ENTROPY_VA (that address
# anywhere in the 64-bit space).
if(NOT dump MATCHES "DllCharacteristics[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "${PROGRAM}: no DllCharacteristics in ${OBJDUMP}'s output")
endif()
set(characteristics_hex ${CMAKE_MATCH_1})
math(EXPR characteristics "0x${characteristics_hex}")
set(wanted "DYNAMIC_BASE:64" "NX_COMPAT:256")
if(dump MATCHES "Magic[ \t]+020b")
  list(APPEND wanted "HIGH_ENTROPY_VA:32")
endif()
set(missing "")
foreach(flag IN LISTS wanted)
  string(REPLACE ":" ";" flag "${flag}")
  list(GET flag 0 name)
  list(GET flag 1 bit)
  math(EXPR set "${characteristics} & ${bit}")
  if(set EQUAL 0)
    list(APPEND missing ${name})
  endif()
endforeach()
# A random address needs the relocations to move the program there.
if(dump MATCHES "relocations stripped")
  list(APPEND missing "relocations")
endif()
if(missing)
  message(FATAL_ERROR "${PROGRAM} lacks ${missing}: link it with -Wl,--dynamicbase,--nxcompat "
                      "(and --high-entropy-va for 64-bit)")
endif()
message(STATUS "${PROGRAM}: imports only KnownDLLs (${imports}); DllCharacteristics "
               "0x${characteristics_hex}")
