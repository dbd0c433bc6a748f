m = { 1 ->
    [1] one
   *[other] { { { $n } } }
}
plain = Text
  more

  lines
    .attr = A
