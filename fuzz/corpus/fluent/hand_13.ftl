# Comment
key = attached

# Standalone

## Group

### Resource
