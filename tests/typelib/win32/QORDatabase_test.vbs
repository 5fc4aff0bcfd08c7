' QORDatabase as a script host reaches it: created by its ProgID and called
' late-bound on the sample folder the Linux build wrote.
'   cscript //nologo QORDatabase_test.vbs SAMPLE_FOLDER\
'   cscript //nologo QORDatabase_test.vbs SAMPLE_FOLDER\ wrong-password
' The second form runs with QOR_DATABASE_PASSWORD set to one that does not fit the files.
' Ends with "N passed, N failed" and exits with the number failed: Wine's
' cscript itself exits 0 when a script fails, so the line is what counts.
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

Dim folder
folder = WScript.Arguments(0)

If WScript.Arguments.Count > 1 Then
    If WScript.Arguments(1) = "wrong-password" Then WrongPassword Else Check "a known mode", False
Else
    Everything
End If

Sub Everything()
    Dim q, rs, n, last, ordered, same, ids, msg, dates, data
    Set q = CreateObject("QORCommonFixtures.QORDatabase")
    Check "start on fixtures.qor returns empty text", q.start(folder, "fixtures.qor") = ""

    Set rs = q.OpenRsFullUpdate("SELECT * FROM fixtureselector ORDER BY orderid")
    Check "a recordset comes back", Not rs Is Nothing
    Check "it has rows", rs.RecordCount > 0
    Check "it starts on the first row", rs.AbsolutePosition = 0 And Not rs.BOF And Not rs.EOF

    ' Walking with EOF and MoveNext, reading a field through the default member
    ' and through the Fields collection.
    n = 0: last = -1: ordered = True: same = True
    Do While Not rs.EOF
        If rs("orderid") <= last Then ordered = False
        If rs("orderid") <> rs.Fields("orderid").Value Then same = False
        last = rs("orderid")
        n = n + 1
        rs.MoveNext
    Loop
    Check "every row is visited", n = rs.RecordCount
    Check "in the query's order", ordered
    Check "rs(""name"") and rs.Fields(""name"").Value agree", same
    Check "after the last row EOF", rs.EOF

    Check "Fields.Count is the number of columns", rs.Fields.Count = rs.FieldCount
    Check "a field by position has its name", rs.Fields(0).Name = rs.FieldName(0)
    Check "a field by name has its type (Long)", rs.Fields("orderid").Type = 4
    Check "and a text field Text", rs.Fields("description1").Type = 10

    rs.FindFirst "selected=TRUE"
    Check "FindFirst finds the default selection", Not rs.NoMatch
    Check "on a row that meets it", rs("selected") = True
    rs.FindFirst "orderid=-1"
    Check "a criterion nothing meets sets NoMatch", rs.NoMatch

    rs.MoveFirst
    rs.MovePrevious
    Check "before the first row BOF", rs.BOF
    rs.MoveLast
    Check "MoveLast goes to the last row", rs.AbsolutePosition = rs.RecordCount - 1

    ids = q.getAllIDs(rs, "orderid")
    Check "getAllIDs answers an array of Long", VarType(ids) = vbArray + vbLong

    Set dates = q.getDB.OpenRecordset("SELECT gmtdate FROM UserDates ORDER BY gmtdate")
    Check "dates come back as dates", TypeName(dates("gmtdate").Value) = "Date"
    Check "and compare as dates", dates("gmtdate").Value < DateSerial(2100, 1, 1)

    ' Errors are trappable, with the engine's numbers.
    On Error Resume Next
    q.getDB.OpenRecordset "SELECT nothing nothing FROM fixtures"
    Check "invalid SQL raises 3075", Err.Number = 3075
    Check "from the engine", Err.Source = "QORCommonFixtures.engine"
    Check "with the engine's words", InStr(Err.Description, "Syntax error") = 1
    Err.Clear
    msg = rs("nosuch")
    Check "an unknown field raises 3265", Err.Number = 3265
    Err.Clear
    q.getDB.Execute "SELECT * FROM fixtureselector"
    Check "Execute of a query that returns rows raises 3065", Err.Number = 3065
    Err.Clear
    q.closeRSnoErr rs
    rs.MoveNext
    Check "a recordset closed by closeRSnoErr raises 3420", Err.Number = 3420
    Err.Clear
    q.closeRSnoErr rs
    Check "closing it again through closeRSnoErr raises nothing", Err.Number = 0
    On Error GoTo 0

    Check "closeDB answers Empty", IsEmpty(q.closeDB)

    Set data = CreateObject("QORCommonFixtures.QORDatabase")
    Check "start without a file name opens data.qor", data.start(folder) = ""
    Set rs = data.OpenRsFullUpdate("SELECT field FROM strings WHERE id = 'ax_cf_main_updated'")
    Check "whose texts read", Len(rs("field")) > 0

End Sub

' start never raises: under a wrong password it answers the engine's description of error 3031.
Sub WrongPassword()
    Dim q
    Set q = CreateObject("QORCommonFixtures.QORDatabase")
    Check "start answers that the password is not valid", q.start(folder, "fixtures.qor") = "Not a valid password."
    Check "no database is open", q.getDB Is Nothing
    Check "a missing file is named", InStr(q.start(folder, "missing.qor"), "Could not find file") = 1

    On Error Resume Next
    q.closeDB
    Check "closing what was never opened raises 91", Err.Number = 91
    On Error GoTo 0

End Sub

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
