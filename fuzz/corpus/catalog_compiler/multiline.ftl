m =
    a

    b { "q\"x" }
