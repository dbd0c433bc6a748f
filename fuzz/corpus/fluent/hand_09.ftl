key = { FUN(1, "a", msg, -term, $v, OTHER(), { 1 }) }
