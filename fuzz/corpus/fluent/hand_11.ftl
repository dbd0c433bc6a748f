key = { -term.attr ->
   *[a] A
}
