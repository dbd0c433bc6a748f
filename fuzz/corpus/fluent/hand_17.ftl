key = {
next = ok
