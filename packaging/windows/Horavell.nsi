; The Windows installer of Horavell (NSIS 3, makensis). packaging/windows/CMakeLists.txt builds
; it with these defines:
;   VERSION       the version, "1.0.0"
;   PROGRAM       the program file to install;  PROGRAM_NAME  its name in the install folder
;   CLOCKRIGHT    HoravellClockRight.exe, run from the installer's temporary folder only
;   MANUAL        the folder of the HTML manual;  LICENSE  the licence text;  ICON  the icon
;   OUTFILE       the installer to write
;
; A per-user install: it needs no administrator, and the program's folder (where its settings
; file lives) is the user's own. Only the right to set the clock needs an administrator's
; approval, which the helper asks for once. NSIS: one file that runs as the user, with its own
; uninstaller, a silent mode, and a step that runs the helper and reads its exit code, all from
; Debian's nsis package.
;
; Silent install: Horavell-VERSION-setup.exe /S [/NOLOGON] [/NORIGHT] [/D=folder]
; Silent uninstall: Uninstall.exe /S (keeps the settings file)

Unicode true
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Horavell"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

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

; Said on the finish page when this install gave the right to set the clock.
Var RightNote

!define MUI_WELCOMEPAGE_TEXT "Setup installs Horavell ${VERSION} for your account. Horavell keeps a steadily fast or slow PC clock right without network time.$\r$\n$\r$\nIf Horavell is running, choose Exit in its menu in the notification area first.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
; No "start now" choice: the page needs its room for the notes, and a right just given holds
; only from the next log-on. The Start menu entry starts Horavell.
!define MUI_FINISHPAGE_TEXT "Horavell is installed. Start it from the Start menu; right-click its icon in the notification area for its menu.$RightNote"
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

; $0 := 1 when setup runs for an administrator account under User Account Control (its token is
; the split kind: filtered or elevated), else 0. Windows starts such an account's programs with
; the filtered token, which keeps few of the account's rights.
Function AccountIsSplitAdministrator
    StrCpy $0 0
    System::Call 'kernel32::GetCurrentProcess() p.r1'
    System::Call 'advapi32::OpenProcessToken(p r1, i 8, *p .r2) i.r3'
    ${If} $3 <> 0
        ; TokenElevationType (18): 1 default, 2 full, 3 limited.
        System::Call 'advapi32::GetTokenInformation(p r2, i 18, *i .r4, i 4, *i .r5) i.r3'
        ${If} $3 <> 0
        ${AndIf} $4 >= 2
            StrCpy $0 1
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
FunctionEnd

; The helper records nothing itself: the uninstaller takes the right back only when this
; install gave it, never a right the account held before.
Section "Allow my account to set the clock" SecRight
    InitPluginsDir
    File "/oname=$PLUGINSDIR\HoravellClockRight.exe" "${CLOCKRIGHT}"
    DetailPrint "Giving this account the right to change the system time..."
    ExecWait '"$PLUGINSDIR\HoravellClockRight.exe" grant' $0
    ${If} $0 == 0
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "ClockRightGranted" 1
        DetailPrint "The right to change the system time takes effect at your next log-on."
        StrCpy $RightNote "$\r$\n$\r$\nLog off and on again first: your account's new right to set the clock takes effect at your next log-on."
    ${ElseIf} $0 == 1
        DetailPrint "This account already has the right to change the system time."
    ${Else}
        DetailPrint "The right to change the system time was not given (code $0)."
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "Your account was not given the right to change the system time, so Horavell will say $\"Unable to post time$\" when it tries to correct the clock.$\r$\n$\r$\nAn administrator can give the right later: see $\"Setting the clock on Windows$\" in the Horavell manual." \
            /SD IDOK
    ${EndIf}
    ${If} $0 <= 1
        Call AccountIsSplitAdministrator
        ${If} $0 == 1
            DetailPrint "This is an administrator account under User Account Control."
            StrCpy $RightNote "$RightNote$\r$\n$\r$\nYours is an administrator account, whose programs Windows starts with a standard user's rights, which may leave this one out: if Horavell says $\"Unable to post time$\", see $\"Setting the clock on Windows$\" in its manual."
        ${EndIf}
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Horavell.exe, its manual and the licence in the folder you choose next, and a Horavell entry in the Start menu."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecLogon} "Starts Horavell each time you log on to Windows, so that it keeps correcting the clock."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecRight} "Gives your account the Windows right $\"Change the system time$\", which Horavell needs. Windows asks for an administrator's approval once; the right takes effect at your next log-on."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/NOLOGON" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecLogon} 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/NORIGHT" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecRight} 0
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !insertmacro WAIT_UNTIL_HORAVELL_ENDS
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "ProgramName"
    ${If} $R0 == ""
        StrCpy $R0 "Horavell.exe"
    ${EndIf}

    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "ClockRightGranted"
    ${If} $0 == 1
        InitPluginsDir
        File "/oname=$PLUGINSDIR\HoravellClockRight.exe" "${CLOCKRIGHT}"
        DetailPrint "Taking back the right to change the system time that setup gave..."
        ExecWait '"$PLUGINSDIR\HoravellClockRight.exe" revoke' $1
        ${If} $1 > 1
            MessageBox MB_OK|MB_ICONEXCLAMATION \
                "The right to change the system time that setup gave your account could not be taken back (code $1). An administrator can remove it: see $\"Setting the clock on Windows$\" in the Horavell manual." \
                /SD IDOK
        ${EndIf}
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
