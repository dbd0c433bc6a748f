key = 😂 é {"😂"}
😂 = junk
