key = { $var } and { -term } and { msg.attr } and { "str" } { 42 }
