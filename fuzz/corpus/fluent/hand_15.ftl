key = Value
    continued

    .attr = A
