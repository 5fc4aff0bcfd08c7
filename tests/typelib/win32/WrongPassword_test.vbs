' QORDatabase under a database password that does not fit the files: run with
' QOR_DATABASE_PASSWORD set to a wrong one.
'   cscript //nologo WrongPassword_test.vbs SAMPLE_FOLDER\
' Ends with "N passed, N failed" and exits with the number failed.
Option Explicit
Dim passed, failed
passed = 0: failed = 0

Sub Check(name, ok)
    If ok Then
        passed = passed + 1
    Else
        failed = failed + 1
        WScript.Echo "FAILED: " & name
    End If
End Sub

Dim folder, q
folder = WScript.Arguments(0)
Set q = CreateObject("QORCommonFixtures.QORDatabase")
' start never raises: it answers the engine's description of error 3031.
Check "start answers that the password is not valid", q.start(folder, "fixtures.qor") = "Not a valid password."
Check "no database is open", q.getDB Is Nothing
Check "a missing file is named", InStr(q.start(folder, "missing.qor"), "Could not find file") = 1

On Error Resume Next
q.closeDB
Check "closing what was never opened raises 91", Err.Number = 91
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
