key =
    .title = Only an attribute
