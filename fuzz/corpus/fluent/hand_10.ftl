key = { { { "nested" } } }
