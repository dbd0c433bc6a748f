"""The dravo_core package: native core of the template framework."""
