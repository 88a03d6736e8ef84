Sub Main()
	Dim BeginUserForm as Boolean
	Dim ListArray() as String
	BeginUserForm = True
	If BeginUserForm Then
		Set uf = UserForms.Add
		With uf
			.UserDialog 200,60,"Short","DlgFunc"
			.Timer "MyTimer"
			.PushButton 10,10,60,20,"Go","Go"
			.Show
			Exit Sub
		End With
	End If

	Begin Dialog UserDialog 200,60,"Short",.DlgFunc
		PushButton 10,10,60,20,"Go",.Go
	End Dialog

