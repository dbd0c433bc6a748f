key = {"unterminated}
key = {"\q"}
key = }
