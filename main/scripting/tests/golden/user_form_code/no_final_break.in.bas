Sub Main()
	Begin Dialog UserDialog 200,60,"Short",.DlgFunc
		PushButton 10,10,60,20,"Go",.Go
	^End Dialog