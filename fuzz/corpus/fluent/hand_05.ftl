-term = Term
    .gender = masculine
