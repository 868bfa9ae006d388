; The NSIS peer: the same payload as the setup program's, stored uncompressed, installed into
; $INSTDIR (the benchmark passes /D=). makensis defines:
;   FILES   the generated list of SetOutPath/File lines (file.lst included: ours writes it too)
;   OUT     the installer to write
;   TARGET  amd64-unicode (runs under the 64-bit Wine) or x86-unicode
;   UI      when defined: Modern UI pages licence -> directory -> install files, in English,
;           with LICENCE the licence text to show
Unicode true
Target ${TARGET}
SetCompress off
RequestExecutionLevel user
Name "Tekon42"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES\Vemar\Tekon42"

!ifdef UI
  !include "MUI2.nsh"
  !insertmacro MUI_PAGE_LICENSE "${LICENCE}"
  !insertmacro MUI_PAGE_DIRECTORY
  !insertmacro MUI_PAGE_INSTFILES
  !insertmacro MUI_LANGUAGE "English"
!endif

Section
  !include "${FILES}"
SectionEnd
