key =
    Multi
      line

    value
