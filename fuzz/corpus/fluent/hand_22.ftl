  indented = no
	key = tab
key	= tab
#nospace
