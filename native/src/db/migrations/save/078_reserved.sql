-- Reserved: this version's schema change lands from another branch.
SELECT 1;
