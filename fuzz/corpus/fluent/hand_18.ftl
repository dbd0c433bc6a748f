key = { $x ->
 *[a] A
 *[b] B
}
next = ok
