Sub Main()
	Begin Dialog UserDialog 300,100,"Settings" ' the dialog
		CheckBox 10,10,100,15,"Scaled",.Scaled
		' only a comment
		OptionGroup .Group1
			OptionButton 10,30,100,15,"Low",.Low
		TextBox 10,50,100,15,.Name
		DropListBox 10,70,100,15,ListArray(),.Unit,1
		OKButton 10,90,60,20
	^End Dialog
	Dim dlg As UserDialog
	Dialog dlg
End Sub
