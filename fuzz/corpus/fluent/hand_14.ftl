# one
#
# three
-term = T
