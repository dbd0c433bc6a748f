key = Value
