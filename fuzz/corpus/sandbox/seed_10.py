'a#b' + c  # n
