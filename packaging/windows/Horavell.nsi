; The Windows installer of Horavell (NSIS 3, makensis). packaging/windows/CMakeLists.txt builds
; it with these defines:
;   VERSION       the version, "1.0.0"
;   PROGRAM       the program file to install;  PROGRAM_NAME  its name in the install folder
;   SERVICE       the clock service's program;  SERVICE_NAME  its name in its folder
;   CLOCKRIGHT    HoravellClockRight.exe, which takes back the right 1.0.0's setup gave
;   MANUAL        the folder of the HTML manual;  LICENSE  the licence text;  ICON  the icon
;   OUTFILE       the installer to write
;   SIGN          (when signing is on) the command that signs the file named after it
;
; Two parts. The program is per user: it needs no administrator, and its folder (where its
; settings file lives) is the user's own. The clock service is per machine, under Program Files,
; installed once with an administrator's approval: setup starts itself again through the system's
; elevation prompt (the one file the user chose to run, which the prompt names) with
; /CLOCKSERVICE, and that run puts the service into its folder under Program Files and runs
; everything else from there. The elevated run uses no plug-in, so nothing it loads comes from a
; folder the user can change. The service has its own entry in the list of installed programs;
; a user's uninstall leaves it (other accounts' copies may use it, and removing it needs an
; administrator).
;
; Silent install: Horavell-VERSION-setup.exe /S [/NOLOGON] [/NOSERVICE] [/D=folder]; run elevated,
; it installs the service too, with no prompt; run as a standard user it installs the program only.
; Silent uninstall: Uninstall.exe /S (keeps the settings file)

Unicode true
!ifdef SIGN
!finalize '${SIGN} "%1"'
!uninstfinalize '${SIGN} "%1"'
!endif
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Horavell"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SERVICE_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\HoravellClock"
!define SERVICE_DIR "$PROGRAMFILES\Horavell Clock"
; The elevated run's exit codes beside the service's own (a Windows error code of its install).
!define NOT_ADMINISTRATOR 5
!define RIGHT_KEPT 10

Name "Horavell"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Horavell"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "Horavell ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Horavell"
VIAddVersionKey "CompanyName" "Wexmoor Software"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 Wexmoor Software"
VIAddVersionKey "FileDescription" "Horavell ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

; Said on the finish page: which road Horavell takes to set the clock.
Var ServiceNote

!define MUI_WELCOMEPAGE_TEXT "Setup installs Horavell ${VERSION} for your account, and the Horavell clock service, which sets the clock for it, for this PC (Windows asks for an administrator's approval once). Horavell keeps a steadily fast or slow PC clock right without network time.$\r$\n$\r$\nIf Horavell is running, choose Exit in its menu in the notification area first.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
; No "start now" choice: the page needs its room for the note. The Start menu entry starts
; Horavell.
!define MUI_FINISHPAGE_TEXT "Horavell is installed. Start it from the Start menu; right-click its icon in the notification area for its menu.$ServiceNote"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Horavell can only be replaced or removed while it is not running.
!macro WAIT_UNTIL_HORAVELL_ENDS
    ${Do}
        FindWindow $0 "HoravellApplication"
        ${If} $0 == 0
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Horavell is running. Choose Exit in its menu in the notification area, then choose Retry." \
            /SD IDCANCEL IDRETRY +2
        Abort
    ${Loop}
!macroend

Section "Horavell (program, manual and Start menu entry)" SecProgram
    SectionIn RO
    !insertmacro WAIT_UNTIL_HORAVELL_ENDS
    SetOutPath "$INSTDIR"
    File "/oname=${PROGRAM_NAME}" "${PROGRAM}"
    File "/oname=License.txt" "${LICENSE}"
    SetOutPath "$INSTDIR\manual"
    File "${MANUAL}/index.html"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Horavell.lnk" "$INSTDIR\${PROGRAM_NAME}" "" \
        "$INSTDIR\${PROGRAM_NAME}" 0 SW_SHOWNORMAL "" "Keeps a fast or slow PC clock right"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Horavell"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Wexmoor Software"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "ProgramName" "${PROGRAM_NAME}"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Start Horavell when I log on" SecLogon
    WriteRegStr HKCU "${RUN_KEY}" "Horavell" '"$INSTDIR\${PROGRAM_NAME}"'
SectionEnd

; The SID of the account setup runs for, in $R1; empty when it cannot be read.
Function UserSid
    StrCpy $R1 ""
    System::Call 'kernel32::GetCurrentProcess() p.r1'
    System::Call 'advapi32::OpenProcessToken(p r1, i 8, *p .r2) i.r3'
    ${If} $3 <> 0
        System::Alloc 512
        Pop $4
        ; TokenUser (1): the user's SID comes first.
        System::Call 'advapi32::GetTokenInformation(p r2, i 1, p r4, i 512, *i .r5) i.r3'
        ${If} $3 <> 0
            System::Call '*$4(p .r6)'
            System::Call 'advapi32::ConvertSidToStringSidW(p r6, *p .r7) i.r3'
            ${If} $3 <> 0
                System::Call '*$7(&w256 .R1)'
                System::Call 'kernel32::LocalFree(p r7)'
            ${EndIf}
        ${EndIf}
        System::Free $4
        System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
FunctionEnd

; Runs $R9 with the parameters $R8 through the system's elevation prompt and waits for it: its
; exit code in $0, or the error that kept it from running (1223: the prompt was declined).
; Only ever called by a run that is not elevated.
!macro RUN_ELEVATED prefix
Function ${prefix}RunElevated
    ; SHELLEXECUTEINFOW: cbSize 60, fMask SEE_MASK_NOCLOSEPROCESS, nShow SW_SHOWNORMAL.
    System::Call '*(i 60, i 0x40, p $HWNDPARENT, w "runas", w R9, w R8, p 0, i 1, p 0, p 0, p 0, p 0, i 0, p 0, p 0) p.r1'
    System::Call 'shell32::ShellExecuteExW(p r1) i.r2 ?e'
    Pop $3
    ${If} $2 == 0
        StrCpy $0 $3
    ${Else}
        System::Call '*$1(i, i, p, p, p, p, p, i, p, p, p, p, i, p, p .r4)'
        System::Call 'kernel32::WaitForSingleObject(p r4, i -1)'
        System::Call 'kernel32::GetExitCodeProcess(p r4, *i .r0)'
        System::Call 'kernel32::CloseHandle(p r4)'
    ${EndIf}
    System::Free $1
FunctionEnd
!macroend
!insertmacro RUN_ELEVATED ""
!insertmacro RUN_ELEVATED "un."

; The machine's part, in the run that setup started elevated with /CLOCKSERVICE [/REVOKE=SID].
; It uses no plug-in. It installs the service (replacing one that is there) and its entry in
; the list of installed programs, then takes back the right to set the clock that Horavell 1.0.0
; gave the account of that SID (not before: without the service that right is the account's
; only road). Ends setup with 0, RIGHT_KEPT when the service is installed but
; the right could not be taken back, NOT_ADMINISTRATOR, or the service install's error.
Function MachinePart
    ClearErrors
    ${GetOptions} $R0 "/REVOKE=" $R2
    StrCpy $R3 ""
    ${IfNot} ${Errors}
        StrCpy $R3 $R2
    ${EndIf}
    ClearErrors
    CreateDirectory "${SERVICE_DIR}"
    ${If} ${FileExists} "${SERVICE_DIR}\${SERVICE_NAME}"
        ExecWait '"${SERVICE_DIR}\${SERVICE_NAME}" uninstall'
    ${EndIf}
    SetOutPath "${SERVICE_DIR}"
    File "/oname=${SERVICE_NAME}" "${SERVICE}"
    ${If} ${Errors}
        SetErrorLevel ${NOT_ADMINISTRATOR}
        Quit
    ${EndIf}
    ExecWait '"${SERVICE_DIR}\${SERVICE_NAME}" install' $0
    ${If} $0 != 0
        Delete "${SERVICE_DIR}\${SERVICE_NAME}"
        SetOutPath "$TEMP"
        RMDir "${SERVICE_DIR}"
        SetErrorLevel $0
        Quit
    ${EndIf}
    WriteUninstaller "${SERVICE_DIR}\Uninstall.exe"
    WriteRegStr HKLM "${SERVICE_KEY}" "DisplayName" "Horavell clock service"
    WriteRegStr HKLM "${SERVICE_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${SERVICE_KEY}" "Publisher" "Wexmoor Software"
    WriteRegStr HKLM "${SERVICE_KEY}" "InstallLocation" "${SERVICE_DIR}"
    ; Run in its folder (_?=), where only administrators may change it, never from a copy in a
    ; temporary folder.
    WriteRegStr HKLM "${SERVICE_KEY}" "UninstallString" '"${SERVICE_DIR}\Uninstall.exe" _?=${SERVICE_DIR}'
    WriteRegStr HKLM "${SERVICE_KEY}" "QuietUninstallString" '"${SERVICE_DIR}\Uninstall.exe" /S _?=${SERVICE_DIR}'
    WriteRegDWORD HKLM "${SERVICE_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${SERVICE_KEY}" "NoRepair" 1
    ; Only once the service sets the clock for the account is its own right taken back.
    StrCpy $R4 0
    ${If} $R3 != ""
        File "/oname=HoravellClockRight.exe" "${CLOCKRIGHT}"
        ExecWait '"${SERVICE_DIR}\HoravellClockRight.exe" revoke $R3' $R4
        Delete "${SERVICE_DIR}\HoravellClockRight.exe"
    ${EndIf}
    ${If} $R4 > 1
        SetErrorLevel ${RIGHT_KEPT}
    ${Else}
        SetErrorLevel 0
    ${EndIf}
    Quit
FunctionEnd

Section "Clock service, for every account" SecService
    StrCpy $R1 ""
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "ClockRightGranted"
    ${If} $0 == 1
        Call UserSid
    ${EndIf}
    StrCpy $R8 "/CLOCKSERVICE"
    ${If} $R1 != ""
        StrCpy $R8 "$R8 /REVOKE=$R1"
    ${EndIf}
    DetailPrint "Installing the clock service..."
    ; A setup that runs elevated already (an administrator's, or /S from an elevated prompt)
    ; installs it at once; otherwise Windows asks for an administrator's approval.
    ExecWait '"$EXEPATH" $R8' $0
    ${If} $0 == ${NOT_ADMINISTRATOR}
    ${AndIfNot} ${Silent}
        DetailPrint "Windows asks for an administrator's approval..."
        StrCpy $R9 "$EXEPATH"
        Call RunElevated
    ${EndIf}
    ${If} $0 == 0
    ${OrIf} $0 == ${RIGHT_KEPT}
        DetailPrint "The clock service is installed."
        StrCpy $ServiceNote "$\r$\n$\r$\nThe clock service is installed: Horavell corrects the clock for every account of this PC, with no prompt."
    ${EndIf}
    ${If} $0 == 0
        DeleteRegValue HKCU "${UNINSTALL_KEY}" "ClockRightGranted"
    ${ElseIf} $0 == ${RIGHT_KEPT}
        DetailPrint "The right to change the system time that Horavell 1.0.0 gave could not be taken back."
    ${ElseIf} $0 == ${NOT_ADMINISTRATOR}
        DetailPrint "The clock service needs an administrator; it was not installed."
    ${Else}
        DetailPrint "The clock service was not installed (code $0)."
    ${EndIf}
    ${If} $0 != 0
    ${AndIf} $0 != ${RIGHT_KEPT}
        StrCpy $ServiceNote "$\r$\n$\r$\nThe clock service was not installed, so Horavell can set the clock only where your account has the right to: see $\"Setting the clock on Windows$\" in its manual."
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "The clock service was not installed (code $0). Horavell will say $\"Unable to post time$\" unless your account has the right to set the clock.$\r$\n$\r$\nRun setup again and approve the prompt, or see $\"Setting the clock on Windows$\" in the Horavell manual." \
            /SD IDOK
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Horavell.exe, its manual and the licence in the folder you choose next, and a Horavell entry in the Start menu."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecLogon} "Starts Horavell each time you log on to Windows, so that it keeps correcting the clock."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecService} "A small service that moves the clock by Horavell's corrections, within limits, for every account of this PC. Windows asks for an administrator's approval once."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/CLOCKSERVICE" $R1
    ${IfNot} ${Errors}
        SetSilent silent
        Call MachinePart
    ${EndIf}
    ; Services with trimmed rights came with Windows Vista.
    ${IfNot} ${AtLeastWinVista}
        SectionSetFlags ${SecService} ${SF_RO}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/NOLOGON" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecLogon} 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/NOSERVICE" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecService} 0
    ${EndIf}
FunctionEnd

; The service's uninstaller: it runs in its folder under Program Files. Without an
; administrator's token it starts itself again there through the elevation prompt.
Function un.MachinePart
    ExecWait '"$INSTDIR\${SERVICE_NAME}" uninstall' $0
    ${If} $0 == ${NOT_ADMINISTRATOR}
        StrCpy $R9 "$INSTDIR\Uninstall.exe"
        StrCpy $R8 "/S _?=$INSTDIR"
        Call un.RunElevated
        SetErrorLevel $0
        Quit
    ${EndIf}
    ${If} $0 != 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "The clock service could not be removed (code $0)." /SD IDOK
        SetErrorLevel $0
        Quit
    ${EndIf}
    Delete "$INSTDIR\${SERVICE_NAME}"
    DeleteRegKey HKLM "${SERVICE_KEY}"
    Delete /REBOOTOK "$INSTDIR\Uninstall.exe"
    SetOutPath "$TEMP"
    RMDir /REBOOTOK "$INSTDIR"
FunctionEnd

Section "Uninstall"
    ${If} ${FileExists} "$INSTDIR\${SERVICE_NAME}"
        Call un.MachinePart
        Return
    ${EndIf}
    !insertmacro WAIT_UNTIL_HORAVELL_ENDS
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "ProgramName"
    ${If} $R0 == ""
        StrCpy $R0 "Horavell.exe"
    ${EndIf}

    ; A right that Horavell 1.0.0 gave and no later setup could take back.
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "ClockRightGranted"
    ${If} $0 == 1
        MessageBox MB_OK|MB_ICONINFORMATION \
            "Horavell 1.0.0 gave your account the right to change the system time. An administrator can take it back: see $\"Setting the clock on Windows$\" in the Horavell manual." \
            /SD IDOK
    ${EndIf}
    ; The logon entry only where it still starts this copy.
    ReadRegStr $1 HKCU "${RUN_KEY}" "Horavell"
    ${If} $1 == '"$INSTDIR\$R0"'
        DeleteRegValue HKCU "${RUN_KEY}" "Horavell"
    ${EndIf}
    Delete "$SMPROGRAMS\Horavell.lnk"

    Delete "$INSTDIR\$R0"
    Delete "$INSTDIR\License.txt"
    Delete "$INSTDIR\manual\index.html"
    RMDir "$INSTDIR\manual"
    Delete "$INSTDIR\Uninstall.exe"
    ${If} ${FileExists} "$INSTDIR\Horavell.ini"
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
            "Remove your Horavell settings as well (the correction rate, the calibration and the options in $INSTDIR\Horavell.ini)?" \
            /SD IDNO IDNO keepSettings
        Delete "$INSTDIR\Horavell.ini"
        keepSettings:
    ${EndIf}
    ; Only an empty folder goes: whatever else is in it stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
