key = { $n ->
    [one] One
    [-1.5] Odd
   *[other] { $n } many
}
