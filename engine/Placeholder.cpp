// Placeholder until the first engine source arrives.
