key = { FUN(a: 1, a: 2) }
key = { FUN(a: 1, 2) }
key = { FUN(1,,) }
