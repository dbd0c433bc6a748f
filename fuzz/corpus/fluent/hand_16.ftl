ünïcödé = junk
key = after junk
