key = Value
    .a = A
    .b = { $b }

.dangling = x
