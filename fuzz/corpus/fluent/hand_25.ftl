key =
    { $a }


    { $b }
