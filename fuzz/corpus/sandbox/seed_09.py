a +
  b  # total