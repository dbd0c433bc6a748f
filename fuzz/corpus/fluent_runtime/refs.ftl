a = { b } { $x }
b = { a }
-t = { $y ->
   *[one] { a.title }
}
    .title = T
c = { -t(y: 1) } { DRAVO_TEXT($x) } { NUMBER(1) }
